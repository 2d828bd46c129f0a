# Joins the page's script modules into the one script the page carries.
#
# The modules are ES modules (Node's test runner imports them as they are).
# Starting at the entry module, each module comes after the modules it
# imports; its body is wrapped in a function whose exported names become
# constants of the joined script, where the modules that import them find
# them. Only the forms the page uses are taken, and anything else stops the
# configuration with the file named:
#   import { a, b } from './other.mjs';   (one line)
#   export function a ...   export const a ...   export class A ...
# Exported names are unique across all the modules.

function(dgmap_join_page_script entry out_var)
  set_property(GLOBAL PROPERTY DGMAP_PAGE_STARTED "")
  set_property(GLOBAL PROPERTY DGMAP_PAGE_DONE "")
  set_property(GLOBAL PROPERTY DGMAP_PAGE_ALL_EXPORTS "")
  set_property(GLOBAL PROPERTY DGMAP_PAGE_JOINED "")
  _dgmap_page_module("${entry}")
  get_property(joined GLOBAL PROPERTY DGMAP_PAGE_JOINED)
  set(${out_var} "'use strict';\n(() => {\n${joined}})();\n" PARENT_SCOPE)
endfunction()

function(_dgmap_page_module file)
  get_filename_component(dir "${file}" DIRECTORY)
  get_filename_component(name "${file}" NAME)
  set_property(GLOBAL APPEND PROPERTY DGMAP_PAGE_STARTED "${file}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  file(READ "${file}" text)
  set(text "\n${text}")

  # The imports: each module imported is joined first (its own imports before it).
  string(REGEX MATCHALL "\nimport [^\n;]*" imports "${text}")
  foreach(line IN LISTS imports)
    if(NOT line MATCHES "^\nimport \\{ ([A-Za-z0-9_, ]+) \\} from '\\./([A-Za-z0-9_]+\\.mjs)'$")
      message(FATAL_ERROR "${file}: an import the page's join does not take:${line}")
    endif()
    string(REPLACE ", " ";" wanted "${CMAKE_MATCH_1}")
    set(dependency "${dir}/${CMAKE_MATCH_2}")
    get_property(done GLOBAL PROPERTY DGMAP_PAGE_DONE)
    get_property(started GLOBAL PROPERTY DGMAP_PAGE_STARTED)
    if(NOT dependency IN_LIST done)
      if(dependency IN_LIST started)
        message(FATAL_ERROR "${file}: imports ${CMAKE_MATCH_2}, which imports it in turn")
      endif()
      _dgmap_page_module("${dependency}")
    endif()
    get_property(offered GLOBAL PROPERTY "DGMAP_PAGE_EXPORTS_${dependency}")
    foreach(wanted_name IN LISTS wanted)
      if(NOT wanted_name IN_LIST offered)
        message(FATAL_ERROR "${file}: imports ${wanted_name}, which ${CMAKE_MATCH_2} does not export")
      endif()
    endforeach()
  endforeach()
  string(REGEX REPLACE "\nimport [^\n]*" "" body "${text}")

  # The exports become the names the module's function returns.
  string(REGEX MATCHALL "\nexport (function|const|class) [A-Za-z_][A-Za-z0-9_]*" exports "${body}")
  set(names "")
  get_property(all GLOBAL PROPERTY DGMAP_PAGE_ALL_EXPORTS)
  foreach(export IN LISTS exports)
    string(REGEX REPLACE "^\nexport [a-z]+ " "" export_name "${export}")
    if(export_name IN_LIST all)
      message(FATAL_ERROR "${file}: exports ${export_name}, which another module exports already")
    endif()
    list(APPEND names "${export_name}")
    list(APPEND all "${export_name}")
  endforeach()
  set_property(GLOBAL PROPERTY DGMAP_PAGE_ALL_EXPORTS "${all}")
  set_property(GLOBAL PROPERTY "DGMAP_PAGE_EXPORTS_${file}" "${names}")
  string(REGEX REPLACE "\nexport (function|const|class) " "\n\\1 " body "${body}")
  string(FIND "${body}" "\nexport" stray)
  if(NOT stray EQUAL -1)
    message(FATAL_ERROR "${file}: an export the page's join does not take")
  endif()

  if(names STREQUAL "")
    set(wrapped "// ${name}\n(() => {${body}})();\n")
  else()
    string(REPLACE ";" ", " listed "${names}")
    set(wrapped "// ${name}\nconst { ${listed} } = (() => {${body}return { ${listed} };\n})();\n")
  endif()
  set_property(GLOBAL APPEND_STRING PROPERTY DGMAP_PAGE_JOINED "${wrapped}")
  set_property(GLOBAL APPEND PROPERTY DGMAP_PAGE_DONE "${file}")
endfunction()
