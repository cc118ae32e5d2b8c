#pragma once

// The splash window `introform`: shown first at every start while the
// start-up decision runs; its logo slides left, then up, and the window
// closes itself.

#include <QWidget>
#include <filesystem>
#include <string>

class QLabel;
class QTimer;

namespace shell {

// 30 ms when a restore or a repair will run (olist.dbf missing, or
// lconfiga.dbf or lconfigb.dbf present), else 3 ms.
int splash_interval(const std::filesystem::path& program_folder);

// "2003.05.07 판": the file's date as year.month.day (UTF-8); empty when
// the file cannot be read.
std::string executable_date_text(const std::filesystem::path& executable);

// Whether loading the picture `file` can find anything. The image reader
// also tries the name with a format's suffix added, so such files count.
bool picture_may_exist(const std::filesystem::path& file);

// The logo's path over the window.
struct SplashMotion {
    int left = 300;
    int top = 240;
    // One tick: 2 pixels left while the left edge is more than 12 from the
    // window's left, then 1 pixel up.
    void step();
    // The logo has reached its end (top at 180 or less).
    bool done() const { return top <= 180; }
};

class introform : public QWidget {
    Q_OBJECT
public:
    explicit introform(const std::filesystem::path& program_folder, QWidget* parent = nullptr);

    // Creates the window, shows it centred and starts its timer; it closes
    // and deletes itself when the animation ends.
    static introform* open(const std::filesystem::path& program_folder);

    const SplashMotion& motion() const { return motion_; }
    QTimer* Timer1 = nullptr;
    QLabel* Image1 = nullptr;  // the picture
    QLabel* Label1 = nullptr;  // the maker's name
    QLabel* Label2 = nullptr;  // the program's date
    QLabel* Image2 = nullptr;  // the moving logo

private:
    void tick();
    SplashMotion motion_;
    bool closing_ = false;
};

}  // namespace shell
