// The example projects a newcomer opens and calculates: each is built in the main
// window's new project as a user makes it and saved with the window's save, so the
// files always follow the stored format of this build. The build makes them into
// <build>/examples/ (the program kx_make_examples); docs/examples.md describes them.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace kx {
class TKVMain;
class TKXMainForm;
}

namespace kx::examples {

struct TExample {
    QString FileName;  // in the examples' folder
    QString Shows;     // what a newcomer sees in it, one line
    std::function<void(TKVMain&)> Build;
};

// Every example, in the order of the README.
const std::vector<TExample>& Examples();
// The example of that file name, or nullptr.
const TExample* FindExample(const QString& FileName);

// Starts the program with windows as its start-up does (the command line the program
// alone, the data-protection policy accepted in the current settings), builds Build in
// the main window's new project, saves it as File with the window's save and stops the
// program again. Gives the empty string, or what went wrong.
QString SaveNewProject(const QString& File, const std::function<void(TKVMain&)>& Build);

// Starts the program with windows as SaveNewProject does and runs Body with the main
// window, shown, and its new project; gives Body's result, 1 when the start failed or
// Body threw (what went wrong in Error).
int RunWithMainWindow(const std::function<int(TKXMainForm&)>& Body, QString& Error);

// For the build's programs that start the program (the examples, the quick guide's
// pictures): HOME, the XDG folders (the runtime folder the user's alone) and the settings
// file below Dir, so a build touches nothing of the user's, and an auto-backup left by
// another run cannot stop it at the offer to recover it.
void EnterPrivateHome(const QString& Dir);
// The same folders made below Dir, as the "NAME=value" entries of a child's environment
// (a child process's own home, runtime folder and settings).
QStringList PrivateHomeEnvironment(const QString& Dir);
// Leaves out what the offscreen platform says for every window and list it shows: the
// build's log needs it not.
void QuietenOffscreenNotes();

}  // namespace kx::examples
