# What the Debian package needs on the machine, in one list. Libraries the
# programs link (tests/packaging/deb_test.sh checks that each has its
# package here), the Qt platform plug-ins that open the window, and the
# font the windows are drawn with. A library a new feature links goes here.
set(QUARVEX_DEB_DEPENDS
  libc6
  libstdc++6
  libgcc-s1
  libqt6core6
  libqt6gui6
  libqt6widgets6
  qt6-qpa-plugins
  libseccomp2
  libsqlite3-0
  libzstd1
  libwebp7
  libwebpmux3
  libcairo2
  libfontconfig1
  fonts-liberation2
  # the toolkit's dialogs (file chooser, buttons) in the programs' Italian
  qt6-translations-l10n
)
