list(APPEND DIALMIRA_SOURCES
  about/ShowAbout.cpp
)
