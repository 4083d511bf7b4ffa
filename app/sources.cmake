list(APPEND DIALMIRA_SOURCES
  app/AppSettings.cpp
  app/FrontPanel.cpp app/FrontPanel.h
  app/MainLayout.h
  app/Program.cpp app/Program.h
  app/WindowPlacement.cpp app/WindowPlacement.h
  app/rdsMain.cpp app/rdsMain.h
)
# The window icon, compiled in (Program.cpp pulls it out of the library).
qt_add_resources(DIALMIRA_SOURCES app/packaging/dialmira.qrc)
