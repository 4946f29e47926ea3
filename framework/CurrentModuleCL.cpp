#include "framework/CurrentModuleCL.h"

#include "framework/FileCL.h"

#include <atomic>

namespace {

std::atomic<TProgramPart> CurrentProgramPart{TProgramPart::ppKestrane};

} // namespace

TProgramPart TCurrentModuleCL::ProgramPart()
{
    return CurrentProgramPart.load();
}

void TCurrentModuleCL::SetProgramPart(TProgramPart APart)
{
    CurrentProgramPart.store(APart);
}

QString ProgramPartFile(TProgramPart APart)
{
    return TFileCL::AppPath() + u'/' + ProgramPartName(APart);
}
