# cmake -DRELEASE=FOLDER -DOUTPUT=ZIP -DEPOCH=SECONDS -DZIP=PROGRAM -P MakeZip.cmake: packs the
# files of FOLDER into the zip OUTPUT with Info-ZIP's zip so that the same files give the same
# bytes: entries in a fixed order (sorted by name), each with the time EPOCH written in UTC
# whatever the builder's time zone, and no extra fields (owners, access and change times).
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${RELEASE} ${RELEASE}/*)
list(SORT files)
list(JOIN files "\n" listing)
file(WRITE ${OUTPUT}.files "${listing}\n")
file(REMOVE ${OUTPUT})
execute_process(COMMAND touch -h -d @${EPOCH} ${files}
                WORKING_DIRECTORY ${RELEASE} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -q -X -D ${OUTPUT} -@
                INPUT_FILE ${OUTPUT}.files WORKING_DIRECTORY ${RELEASE} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUTPUT}.files)
