# The fuzz targets, one source file each (fuzz/<name>.cpp). The fuzz build links each with
# libFuzzer; the test suite links each with a replay of its regression inputs.
set(QD_FUZZ_TARGETS
  fuzz_emf
  fuzz_jpeg
  fuzz_bmp
  fuzz_rtf
  fuzz_placeholders
  fuzz_pagerange
  fuzz_commatext
  fuzz_import
  fuzz_htmltext
  fuzz_r2l
  fuzz_wrap
  fuzz_layout
  fuzz_textfile
  fuzz_commandline
  fuzz_dialogfields
)
