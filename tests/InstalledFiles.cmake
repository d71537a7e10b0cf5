# What an installation holds, below its prefix: the one list that the install check
# (CheckInstall.cmake) and the package check (CheckPackage.cmake) hold it to.
set(VELLOMAR_INSTALLED_FILES
    bin/vellomar
    bin/vellomar-cli
    share/applications/vellomar.desktop
    share/metainfo/io.github.vellomar.Vellomar.metainfo.xml
    share/man/man1/vellomar.1.gz
    share/man/man1/vellomar-cli.1.gz
    share/bash-completion/completions/vellomar-cli
    share/icons/hicolor/scalable/apps/vellomar.svg)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND VELLOMAR_INSTALLED_FILES share/icons/hicolor/${size}x${size}/apps/vellomar.png)
endforeach()
# The Debian package adds its own documents.
set(VELLOMAR_PACKAGE_FILES ${VELLOMAR_INSTALLED_FILES} share/doc/vellomar/copyright share/doc/vellomar/changelog.gz)
