#include "driver/start_up.h"

#include "config/time_ini.h"

namespace bbstime {

void runStartUp(FileService& files, StartUpSet& set,
                const std::function<void(const StartUpSet&)>& lengthsAgree) {
  // Every listed name is looked up in the same folders: one listing of each serves all.
  const KeptListings keptListings(files);
  set.settings = readSettings(files);
  set.reached = StartUpStep::settingsRead;
  set.templates = loadTemplates(files, set.settings);
  set.reached = StartUpStep::templatesLoaded;
  SizeMismatch mismatch;
  if (checkSizes(files, set.settings, set.templates, &mismatch) != 0) set.mismatch = mismatch;
  set.reached = StartUpStep::lengthsChecked;
  if (set.mismatch) return;
  if (lengthsAgree) lengthsAgree(set);
  probeLoginFile(files);
  set.reached = StartUpStep::loginProbed;
}

}  // namespace bbstime
