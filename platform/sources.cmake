list(APPEND DIALMIRA_SOURCES
  platform/AdTerminal.cpp platform/AdTerminal.h
  platform/ApdComPort.cpp platform/ApdComPort.h
  platform/ApdDataPacket.cpp platform/ApdDataPacket.h
  platform/ApdStatusLight.cpp platform/ApdStatusLight.h
  platform/AppPaths.cpp platform/AppPaths.h
  platform/ChmFile.cpp platform/ChmFile.h
  platform/ChmViewer.cpp platform/ChmViewer.h
  platform/ClickLabel.cpp platform/ClickLabel.h
  platform/ComPortOptions.cpp platform/ComPortOptions.h
  platform/Cp1252.cpp platform/Cp1252.h
  platform/CrashReporter.cpp platform/CrashReporter.h
  platform/Errors.cpp platform/Errors.h
  platform/fcLabel.cpp platform/fcLabel.h
  platform/HelpRouter.cpp platform/HelpRouter.h
  platform/IniFile.cpp platform/IniFile.h
  platform/OSInfo.cpp platform/OSInfo.h
  platform/PrintTarget.cpp platform/PrintTarget.h
  platform/SkinData.cpp platform/SkinData.h
  platform/SerialDevices.cpp platform/SerialDevices.h
  platform/ComSelectForm.cpp platform/ComSelectForm.h
  platform/SerialDevice.cpp platform/SerialDevice.h
  platform/SerialLineFramer.h
  platform/SerialMarkedInput.cpp platform/SerialMarkedInput.h
  platform/SerialTermios.cpp platform/SerialTermios.h
  platform/SerialTermios2.cpp
  platform/TerminalBuffer.cpp platform/TerminalBuffer.h
  platform/TickWait.cpp platform/TickWait.h
)

# chmlib reads the help file (Debian's libchm-dev ships no pkg-config file).
find_library(CHMLIB_LIBRARY NAMES chm REQUIRED)
find_path(CHMLIB_INCLUDE_DIR chm_lib.h REQUIRED)
list(APPEND DIALMIRA_LIBS ${CHMLIB_LIBRARY})
# The default printer's jobs go to the print spooler through libcups.
find_package(Cups REQUIRED)
list(APPEND DIALMIRA_LIBS Cups::Cups)
