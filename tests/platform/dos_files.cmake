kalvero_test(dos_files_test SOURCES dos_files_test.cpp DEPS kalvero_platform)
