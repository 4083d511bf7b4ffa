list(APPEND DIALMIRA_SOURCES
  common/tbDlg.cpp common/tbDlg.h
)
