// Built by the test build.layers_enforced only, which expects it to fail: the
// sort run's library links nothing of the editor, so the editor's headers are
// not there for it to include.
#include "editor/menu.h"
#include "sorter/sort_run.h"
