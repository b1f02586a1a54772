#pragma once

namespace quilvaron::coreaudio {
struct DevelopmentWorld;
}

namespace quilvaron {

// Makes the processes of the development world's audio hardware running
// applications of the modelled workspace, each installed under its bundle
// identifier, so that the menu and the meter log have names to show.
void nameDevelopmentApplications(const coreaudio::DevelopmentWorld& world);

} // namespace quilvaron
