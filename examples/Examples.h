// The example projects a newcomer opens and calculates: each is built in the main
// window's new project as a user makes it and saved with the window's save, so the
// files always follow the stored format of this build. The build makes them into
// <build>/examples/ (the program kx_make_examples); docs/examples.md describes them.
#pragma once

#include <QtCore/QString>

#include <functional>
#include <vector>

namespace kx {
class TKVMain;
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

}  // namespace kx::examples
