# declared_names(HEADER OUT): the names that HEADER declares with VLIBC_API,
# functions and data, in the order of the header.  Shared by the export
# check and the manual-page check.
function(declared_names header out)
  file(READ ${header} text)
  # Comments, then preprocessor lines (with their continuations), go first:
  # both may mention VLIBC_API without declaring anything.
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "\\\\\n" " " text "${text}")
  string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "\\1" text "${text}")
  # Square brackets would group CMake list items; attributes hold parentheses
  # that are not a parameter list.
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  string(REGEX REPLACE "__attribute__[ \t\n]*\\(\\(([^()]|\\([^()]*\\))*\\)\\)" " " text "${text}")
  string(REGEX MATCHALL "VLIBC_API[^;{}]*" decls "${text}")
  set(names)
  foreach(decl IN LISTS decls)
    string(REGEX REPLACE "[ \t\n]+" " " decl "${decl}")
    if(decl MATCHES "^[^(]*\\( *\\* *([A-Za-z_][A-Za-z0-9_]*) *\\)")
      # A pointer to a function: the datum is the name in the parentheses.
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(decl MATCHES "^[^(]*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*) *\\(")
      list(APPEND names ${CMAKE_MATCH_1})
    else()
      string(REGEX REPLACE "=.*" "" decl "${decl}")
      string(REGEX REPLACE "(<[^>]*> *)+$" "" decl "${decl}")
      if(decl MATCHES "([A-Za-z_][A-Za-z0-9_]*) *$")
        list(APPEND names ${CMAKE_MATCH_1})
      else()
        message(SEND_ERROR "${header}: cannot read the name of: ${decl}")
      endif()
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
