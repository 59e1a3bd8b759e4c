# Packs FOLDER (inside DIRECTORY) into OUTPUT, a .tar.gz that is
# the same on every build of the same files: sorted names, owner root,
# MTIME as every file's time, no name or time in the gzip header.
execute_process(COMMAND tar -C ${DIRECTORY} --sort=name --owner=0 --group=0 --numeric-owner
                            --mode=u+w,go-w,a+rX --mtime=${MTIME} -cf - ${FOLDER}
                COMMAND gzip -9 -n
                OUTPUT_FILE ${OUTPUT}
                RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "packing ${FOLDER} into ${OUTPUT} failed: ${results}")
endif()
