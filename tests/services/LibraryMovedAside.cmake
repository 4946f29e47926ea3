# The two tests that move a device library aside change a file the other device tests load:
# they run alone.
set_tests_properties(FiscalDLLTest.IsReadyWithoutTheLibraryFileSaysWhatToCheck
                     CreditCardDLLTest.WithoutTheLibraryFileNothingIsLoaded PROPERTIES RUN_SERIAL TRUE)
