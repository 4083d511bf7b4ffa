list(APPEND DIALMIRA_SOURCES
  serial/PortOptions.cpp
  serial/PortSettings.cpp
  serial/SerialLink.cpp
)
