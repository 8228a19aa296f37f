# Writes the help page (cmake/HelpPage.cmake runs this): the README's parts
# for users through cmark-gfm, then each manual page through mandoc, in one
# UTF-8 page with no scripts and nothing fetched from elsewhere.
#   cmake -DREADME=... -DPAGES=a.1|b.1 -DCMARK=... -DMANDOC=... -DTITLE=...
#         -DOUTPUT=... -P help-page.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
# Only what sits between the markers: the developers' sections stay out.
set(markdown "")
set(rest "${readme}")
while(TRUE)
    string(FIND "${rest}" "<!-- help -->" begin)
    if(begin LESS 0)
        break()
    endif()
    math(EXPR begin "${begin} + 13")
    string(SUBSTRING "${rest}" ${begin} -1 rest)
    string(FIND "${rest}" "<!-- /help -->" end)
    if(end LESS 0)
        message(FATAL_ERROR "${README}: a <!-- help --> without its <!-- /help -->")
    endif()
    string(SUBSTRING "${rest}" 0 ${end} part)
    string(APPEND markdown "${part}\n\n")
    math(EXPR end "${end} + 14")
    string(SUBSTRING "${rest}" ${end} -1 rest)
endwhile()
if(markdown STREQUAL "")
    message(FATAL_ERROR "${README} marks no part for the help page")
endif()

get_filename_component(work "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${work}")
set(source "${OUTPUT}.md")
file(WRITE "${source}" "${markdown}")
# cmark-gfm leaves raw HTML out unless told otherwise.
execute_process(COMMAND "${CMARK}" --to html --extension table --validate-utf8 "${source}"
    OUTPUT_VARIABLE body RESULT_VARIABLE failed)
file(REMOVE "${source}")
if(failed)
    message(FATAL_ERROR "cmark-gfm failed on the README's help parts")
endif()

# Headings get the anchors GitHub gives them, so that the README's own links
# between its sections work in the page too.
string(REGEX MATCHALL "<h[1-6]>[^<]*</h[1-6]>" headings "${body}")
foreach(heading IN LISTS headings)
    string(REGEX REPLACE "^<(h[1-6])>([^<]*)</h[1-6]>$" "\\1" level "${heading}")
    string(REGEX REPLACE "^<h[1-6]>([^<]*)</h[1-6]>$" "\\1" text "${heading}")
    string(TOLOWER "${text}" slug)
    string(REGEX REPLACE "&[a-z]+;" "" slug "${slug}")
    string(REGEX REPLACE "[^a-z0-9 _-]" "" slug "${slug}")
    string(REPLACE " " "-" slug "${slug}")
    string(REPLACE "${heading}" "<${level} id=\"${slug}\">${text}</${level}>" body "${body}")
endforeach()

string(REPLACE "|" ";" pages "${PAGES}")
set(manuals "")
set(contents "")
foreach(page IN LISTS pages)
    get_filename_component(name "${page}" NAME)
    execute_process(COMMAND "${MANDOC}" -Kutf-8 -Thtml -Ofragment "${page}"
        OUTPUT_VARIABLE manual RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "mandoc failed on ${page}")
    endif()
    # Each manual names its sections alike (NAME, SYNOPSIS, ...): their
    # anchors take the page's name in front.
    string(REPLACE "id=\"" "id=\"${name}-" manual "${manual}")
    string(REPLACE "href=\"#" "href=\"#${name}-" manual "${manual}")
    string(REGEX REPLACE "\\.1$" "(1)" title "${name}")
    string(APPEND manuals "<section id=\"${name}\">\n<h2>${title}</h2>\n${manual}</section>\n")
    string(APPEND contents "<li><a href=\"#${name}\">${title}</a></li>\n")
endforeach()

set(page "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">
<title>${TITLE}</title>
<style>
body { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }
pre { overflow-x: auto; background: #f4f4f4; padding: 0.5em; }
table { border-collapse: collapse; }
td, th { border: 1px solid #ccc; padding: 0.2em 0.5em; vertical-align: top; }
table.head, table.foot, table.head td, table.foot td { border: none; width: 100%; }
</style>
</head>
<body>
<nav><ul>
<li><a href=\"#help\">${TITLE}</a></li>
${contents}</ul></nav>
<main id=\"help\">
${body}</main>
${manuals}</body>
</html>
")

# A link to a part left out of the page would lead nowhere.
string(REGEX MATCHALL "href=\"#[^\"]*\"" links "${page}")
foreach(link IN LISTS links)
    string(REGEX REPLACE "^href=\"#(.*)\"$" "\\1" target "${link}")
    string(FIND "${page}" "id=\"${target}\"" found)
    if(found LESS 0)
        message(FATAL_ERROR "the help page links to #${target}, which it does not have")
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${page}")
