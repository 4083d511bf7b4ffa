list(APPEND DIALMIRA_SOURCES
  common/tbDlg.cpp common/tbDlg.h
  common/tbFormat.cpp common/tbFormat.h
  common/tbPrintStringsUnit01.cpp common/tbPrintStringsUnit01.h
  common/tbUtils.cpp common/tbUtils.h
)
