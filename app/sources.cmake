list(APPEND DIALMIRA_SOURCES
  app/AppSettings.cpp
  app/FrontPanel.cpp app/FrontPanel.h
  app/MainLayout.h
  app/Program.cpp app/Program.h
  app/WindowPlacement.cpp app/WindowPlacement.h
  app/rdsMain.cpp app/rdsMain.h
)
