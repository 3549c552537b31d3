set logging file /tmp/rsp.log
set logging overwrite on
set logging redirect on
set logging enabled on
set pagination off
set $hits = 0
break Tfzirbolat::bstartClick
commands
silent
set $hits = $hits + 1
printf "rsp %lu\n", $rsp
if $hits == 8
  bt -frame-info short-location 60
  kill
  quit
end
continue
end
run
