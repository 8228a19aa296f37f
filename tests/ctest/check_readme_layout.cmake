# Fails when the README's "Layout of the code" leaves out a folder: each
# folder of src/ with no folder below it must be named there ("src/forms/") or
# matched by a name with a wildcard ("src/platform/*/windows/"), and each
# top-level folder of the repository named itself or through a folder in it
# ("docs/screenshots/"). A folder added without a word in the layout is how
# it fell behind the code before.
#   cmake -DSOURCE=<source folder> -P check_readme_layout.cmake
include("${CMAKE_CURRENT_LIST_DIR}/readme_layout.cmake")
read_readme_layout("${SOURCE}" layout)

# The folder names the layout gives: words that end in a slash.
string(REGEX MATCHALL "[A-Za-z0-9_.*/-]+/" named "${layout}")
set(patterns "")
foreach(name IN LISTS named)
    string(REGEX REPLACE "([.+?^$()])" "\\\\\\1" pattern "${name}")
    string(REPLACE "*" "[^/]+" pattern "${pattern}")
    list(APPEND patterns "^${pattern}$")
endforeach()

# The folders: where git knows the files, those of the files it tracks, so
# that build folders and other ignored ones do not count; otherwise src/ alone.
set(files "")
execute_process(COMMAND git -C "${SOURCE}" ls-files
                OUTPUT_VARIABLE tracked RESULT_VARIABLE status ERROR_QUIET)
if(status EQUAL 0 AND tracked)
    string(REPLACE "\n" ";" files "${tracked}")
else()
    file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/src/*")
endif()
set(folders "")
foreach(file IN LISTS files)
    get_filename_component(folder "${file}" DIRECTORY)
    while(folder)
        list(APPEND folders "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES folders)

# Sets `result` to whether an entry of `list` begins with `prefix`.
function(any_begins_with result prefix list)
    foreach(entry IN LISTS list)
        string(FIND "${entry}" "${prefix}" at)
        if(at EQUAL 0)
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${result} FALSE PARENT_SCOPE)
endfunction()

set(required "")
foreach(folder IN LISTS folders)
    if(NOT folder MATCHES "/")
        list(APPEND required "${folder}")
    elseif(folder MATCHES "^src/")
        any_begins_with(has_below "${folder}/" "${folders}")
        if(NOT has_below)
            list(APPEND required "${folder}")
        endif()
    endif()
endforeach()

set(missing "")
foreach(folder IN LISTS required)
    set(found FALSE)
    foreach(pattern IN LISTS patterns)
        if("${folder}/" MATCHES "${pattern}")
            set(found TRUE)
            break()
        endif()
    endforeach()
    if(NOT found AND NOT folder MATCHES "/")
        any_begins_with(found "${folder}/" "${named}")
    endif()
    if(NOT found)
        list(APPEND missing "${folder}/")
    endif()
endforeach()

if(missing)
    list(SORT missing)
    list(JOIN missing "\n  " names)
    message(FATAL_ERROR "README.md's \"Layout of the code\" does not name these folders:\n  ${names}")
endif()
list(LENGTH required count)
message(STATUS "README.md's layout names all ${count} folders")
