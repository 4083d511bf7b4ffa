list(APPEND DIALMIRA_SOURCES
  platform/AdTerminal.cpp platform/AdTerminal.h
  platform/ApdComPort.cpp platform/ApdComPort.h
  platform/ApdDataPacket.cpp platform/ApdDataPacket.h
  platform/ApdStatusLight.cpp platform/ApdStatusLight.h
  platform/AppPaths.cpp platform/AppPaths.h
  platform/ClickLabel.cpp platform/ClickLabel.h
  platform/Errors.cpp platform/Errors.h
  platform/fcLabel.cpp platform/fcLabel.h
  platform/HelpRouter.cpp platform/HelpRouter.h
  platform/IniFile.cpp platform/IniFile.h
  platform/OSInfo.cpp platform/OSInfo.h
  platform/PrintTarget.cpp platform/PrintTarget.h
  platform/SkinData.cpp platform/SkinData.h
  platform/SerialDevices.cpp platform/SerialDevices.h
  platform/TickWait.cpp platform/TickWait.h
)

# The default printer's jobs go to the print spooler through libcups.
find_package(Cups REQUIRED)
list(APPEND DIALMIRA_LIBS Cups::Cups)
