// The main window's side of XML command-file jobs: the window steps of a job over
// TKXMainForm, filled into MainFormServices().RunXMLCommandFile at start-up.
#pragma once

namespace kx {

// Fills MainFormServices().RunXMLCommandFile: a job per run, kept by the main window
// while it spools.
void RegisterXmlCommandFileRuns();

}  // namespace kx
