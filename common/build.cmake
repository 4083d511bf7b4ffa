# The executable carries its version in a section of its own; make sure the
# linker keeps the object that holds it even if nothing refers to it.
target_link_options(dialmira PRIVATE -Wl,--undefined=dialmira_version_info)
