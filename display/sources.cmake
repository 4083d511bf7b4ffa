list(APPEND DIALMIRA_SOURCES
  display/DataPacket.h
  display/DisplayPanel.cpp
  display/MMLedLabel.cpp display/MMLedLabel.h
)
