list(APPEND DIALMIRA_SOURCES
  display/DataPacket.h
  display/DisplayPanel.cpp
  display/Interpreter.cpp display/Interpreter.h
  display/LedFont.cpp display/LedFont.h
  display/MMLedLabel.cpp display/MMLedLabel.h
)
