// A file manager's part in a drag, for tests/e2e/command_line_and_drop.sh: a small window titled
// "drag source" that, when the mouse is pressed on it, drags the files named on its command line
// as a uri-list of their exact bytes, offering a copy or a move as file managers do. When the drag
// ends it prints what the target accepted ("copy", "link", "move" or "none"). It stays until it is
// ended: the target fetches the dropped data from it after the drop.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(std::vector<std::string> files) : files_(std::move(files)) {
        setWindowTitle(QStringLiteral("drag source"));
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        QByteArray list;
        for (const std::string& file : files_)
            list += "file://" + QByteArray::fromStdString(file).toPercentEncoding("/") + "\r\n";
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), list);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        const char* name = action == Qt::CopyAction   ? "copy"
                           : action == Qt::LinkAction ? "link"
                           : action == Qt::MoveAction ? "move"
                                                      : "none";
        std::printf("%s\n", name);
        std::fflush(stdout);
    }

private:
    std::vector<std::string> files_;
};

}  // namespace

int main(int argc, char** argv) {
    // The names as bytes, before Qt takes its options out of the arguments.
    std::vector<std::string> files(argv + (argc > 0 ? 1 : 0), argv + argc);
    QApplication application(argc, argv);
    DragSource source(std::move(files));
    source.setGeometry(10, 10, 200, 120);
    source.show();
    return QApplication::exec();
}
