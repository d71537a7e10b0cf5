# Puts the page together in OUT: its static files as they are, and for each engine
# (ENGINE, with SIMD128, and PORTABLE_ENGINE, without) worker-<kind>.js, the engine
# and worker.js inside one function, whose text the page starts a worker from. A page
# opened from disk may load a script but not read a file, and a function's text is
# its source as written: nothing needs escaping.
foreach(file index.html page.css page.js)
    configure_file(${SOURCE_DIR}/${file} ${OUT}/${file} COPYONLY)
endforeach()
file(READ ${SOURCE_DIR}/worker.js worker)
foreach(kind simd128 portable)
    if(kind STREQUAL simd128)
        file(READ ${ENGINE} engine)
    else()
        file(READ ${PORTABLE_ENGINE} engine)
    endif()
    file(WRITE ${OUT}/worker-${kind}.js.part
         "// Made by web/BundleSite.cmake: the engine (${kind}) and the worker, started by page.js.\n"
         "function vellomarWorker() {\n${engine}\n${worker}\n}\n")
    file(RENAME ${OUT}/worker-${kind}.js.part ${OUT}/worker-${kind}.js)
endforeach()
file(REMOVE ${OUT}/worker-bundle.js) # of an earlier build
