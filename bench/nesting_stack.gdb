# Stack taken by one level of nested counter runs. Run the built program under gdb with this
# script in an X session (gdb -batch -x bench/nesting_stack.gdb --args build/src/zirbolat), click
# Start eight times in a row: every click during a run nests a run. Each entry of bstartClick
# logs its stack pointer to a new private file, whose name it prints first; consecutive values
# differ by the cost of one level.
python
import os, tempfile
descriptor, log = tempfile.mkstemp(prefix="nesting-stack-", suffix=".log")
os.close(descriptor)
print("stack pointers go to " + log)
gdb.execute("set logging file " + log)
end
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
