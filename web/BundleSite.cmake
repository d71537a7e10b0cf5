# Puts the page together in OUT: its static files as they are, and worker-bundle.js,
# the engine (ENGINE) and worker.js inside one function, whose text the page starts a
# worker from. A page opened from disk may load a script but not read a file, and a
# function's text is its source as written: nothing needs escaping.
foreach(file index.html page.css page.js)
    configure_file(${SOURCE_DIR}/${file} ${OUT}/${file} COPYONLY)
endforeach()
file(READ ${ENGINE} engine)
file(READ ${SOURCE_DIR}/worker.js worker)
file(WRITE ${OUT}/worker-bundle.js.part
     "// Made by web/BundleSite.cmake: the engine and the worker, started by page.js.\n"
     "function vellomarWorker() {\n${engine}\n${worker}\n}\n")
file(RENAME ${OUT}/worker-bundle.js.part ${OUT}/worker-bundle.js)
