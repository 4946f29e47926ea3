# The web-update tests and the launcher model's test of the new-version item write the update
# program, its signature, manifest and the archive into the test program's folder, the program folder
# they share: they run one at a time.
set_tests_properties(WebUpdateTest.OnlyTheMasterLoginMayRunIt
                     WebUpdateTest.OutsideMondayToThursdayNineToSixteenItAsksWithNoAsDefault
                     WebUpdateTest.ASignedProgramOnTheDiscIsCopiedVerifiedAndStarted
                     WebUpdateTest.AVolumeWhoseFilesDoNotVerifyCopiesNothing
                     WebUpdateTest.WithoutDiscOrLocalProgramItIsDownloadedOverHttpsVerifiedAndStarted
                     WebUpdateTest.WhenHttpsFailsThePlainHttpServerIsAsked
                     WebUpdateTest.ADownloadWithoutAVerifyingManifestIsRefused
                     WebUpdateTest.AKeyOfSmallOrderIsRefusedAndATrivialSignatureRunsNothing
                     WebUpdateTest.AnUnreachableServerGivesTheDownloadWarningAndLeavesNoFile
                     WebUpdateTest.AMissingServerSettingIsNamed
                     KestraneModelProgramsTest.ANewVersionThatStartsTerminatesTheApplication
                     PROPERTIES RESOURCE_LOCK kestrane_units_program_folder)
