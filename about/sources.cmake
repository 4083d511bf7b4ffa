list(APPEND DIALMIRA_SOURCES
  about/AboutFrm.cpp about/AboutFrm.h
  about/InfoReport.cpp about/InfoReport.h
  about/ShowAbout.cpp
)
