# Run as a script after the page is built (cmake -DPAGE=DIR [-DBROTLI=PATH]
# -P compress_page.cmake): writes files.json with the sizes of the program's
# three files, which the page counts its loading against, and beside each
# file of the page its compressed copies for the server: NAME.gz and, where
# brotli is installed, NAME.br.
set(sizes "")
foreach(name qolm.js qolm.wasm qolm.data)
  file(SIZE "${PAGE}/${name}" size)
  string(APPEND sizes "\"${name}\": ${size}, ")
endforeach()
string(REGEX REPLACE ", $" "" sizes "${sizes}")
file(WRITE "${PAGE}/files.json" "{${sizes}}\n")

file(GLOB page_files "${PAGE}/*.html" "${PAGE}/*.css" "${PAGE}/*.js" "${PAGE}/*.json" "${PAGE}/*.wasm" "${PAGE}/*.data")
foreach(file IN LISTS page_files)
  execute_process(COMMAND gzip -9 -n -k -f "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
  if(BROTLI)
    execute_process(COMMAND "${BROTLI}" -f -k -q 11 "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "brotli failed on ${file}")
    endif()
  endif()
endforeach()
