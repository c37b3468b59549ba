// Mission objectives (minimal: no stage sets objectives yet).
#pragma once

// All mission objectives of the stage are complete.
bool objectiveIsAllComplete(void);
