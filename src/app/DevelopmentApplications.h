#pragma once

namespace quilvaron::coreaudio {
struct DevelopmentWorld;
struct ServerApplication;
}

namespace quilvaron {

// Makes the processes of the development world's audio hardware running
// applications of the modelled workspace, each installed under its bundle
// identifier, so that the menu and the meter log have names to show.
void nameDevelopmentApplications(const coreaudio::DevelopmentWorld& world);
// The same for an application the sound server plays for (any thread).
void nameServerApplication(const coreaudio::ServerApplication& application);

} // namespace quilvaron
