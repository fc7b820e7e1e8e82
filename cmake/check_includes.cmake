# Fails when a file under SOURCE_DIR/src includes through "..": each folder is one layer that
# sees the layers below it only as "folder/name.h", and a path climbing out of its folder
# would reach any layer, above it too. Run with -DSOURCE_DIR=<the source tree>.
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(climbing "")
foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*\\.\\.[/\\\\]")
    foreach(line ${lines})
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        string(STRIP "${line}" line)
        list(APPEND climbing "  ${name}: ${line}")
    endforeach()
endforeach()
if(climbing)
    list(JOIN climbing "\n" report)
    message(FATAL_ERROR "An include climbs out of its folder; name the layer's header as "
                        "\"folder/name.h\" instead:\n${report}")
endif()
