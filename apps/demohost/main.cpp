// The demonstration host: opens its database, creates the component by ProgID as
// any host would, hands over its settings and shows the document list window.
#include "HostDatabase.h"
#include "platform/Error.h"
#include "platform/com/ComHost.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/inet/Inet.h"
#include "wendra/Wendra_Original.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

struct Options {
    QString driver;
    QString connectString;
    QString record;
    QString store;
    QString storageKind;
    QString state;
    QString originalId;
    QString module;
    QUrl ftp;
    QString samples;
};

Options parse(const QCoreApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Demonstration host of the document component: opens a database (SQLite by default), creates the "
        "document table when missing, and shows the document list of one business record."));
    p.addHelpOption();
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("SQLite database file, created when missing (default demo-data/demo.db)."),
        QStringLiteral("file"), QStringLiteral("demo-data/demo.db"));
    const QCommandLineOption postgres(
        QStringLiteral("postgres"),
        QStringLiteral("Use PostgreSQL instead: \"Host=h;Port=p;Database=d;User=u;Password=w\"."),
        QStringLiteral("connect-string"));
    const QCommandLineOption odbc(
        QStringLiteral("odbc"), QStringLiteral("Use an ODBC data source instead: an ODBC connection string."),
        QStringLiteral("connect-string"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Business record whose documents are shown (default DEMO-0001)."),
        QStringLiteral("id"), QStringLiteral("DEMO-0001"));
    const QCommandLineOption store(
        QStringLiteral("store"),
        QStringLiteral("Storage root: the folder that holds the month folders, created "
                       "when missing (default demo-data/store)."),
        QStringLiteral("folder"), QStringLiteral("demo-data/store"));
    const QCommandLineOption kind(
        QStringLiteral("storage-kind"),
        QStringLiteral(
            "Database-kind text handed to the component; \"SQL SERVER\" and \"SYSBASE\" select FTP "
            "storage, anything else folder storage (default empty)."),
        QStringLiteral("text"));
    const QCommandLineOption state(
        QStringLiteral("state"),
        QStringLiteral("Working state: FindModel (browse only), ScanState (scan at "
                       "start) or empty (normal work)."),
        QStringLiteral("state"));
    const QCommandLineOption original(QStringLiteral("original-id"),
                                      QStringLiteral("Document to open and preview when the window opens."),
                                      QStringLiteral("id"));
    const QCommandLineOption module(QStringLiteral("module"),
                                    QStringLiteral("The component library to register and load (default: the "
                                                   "one built beside this program)."),
                                    QStringLiteral("file"));
    const QCommandLineOption ftp(
        QStringLiteral("ftp"),
        QStringLiteral(
            "Store documents on an FTP server instead of a folder: ftp://user:password@host:port/root "
            "(the root directory must exist). Selects FTP storage unless --storage-kind says otherwise."),
        QStringLiteral("url"));
    const QCommandLineOption samples(
        QStringLiteral("samples"),
        QStringLiteral(
            "Folder whose files are added, through the component's own adding, to a record that has no "
            "documents yet (default: the sample documents shipped with this program; \"\" for none)."),
        QStringLiteral("folder"), QStringLiteral(WO_SAMPLES_DIR));
    p.addOptions({database, postgres, odbc, record, store, kind, state, original, module, ftp, samples});
    p.process(app);

    Options o;
    if (p.isSet(postgres)) {
        o.driver = QStringLiteral("QPSQL");
        o.connectString = p.value(postgres);
    } else if (p.isSet(odbc)) {
        o.driver = QStringLiteral("QODBC");
        o.connectString = p.value(odbc);
    } else {
        const QFileInfo file(p.value(database));
        QDir().mkpath(file.absolutePath());
        o.driver = QStringLiteral("QSQLITE");
        o.connectString = QStringLiteral("Database=") + file.absoluteFilePath();
    }
    o.record = p.value(record);
    o.ftp = QUrl(p.value(ftp));
    o.samples = p.value(samples);
    if (p.isSet(ftp) && !p.isSet(kind))
        o.storageKind = QStringLiteral("SQL SERVER");
    o.store = p.value(store);
    if (p.isSet(kind))
        o.storageKind = p.value(kind);
    o.state = p.value(state);
    o.originalId = p.value(original);
    o.module = p.isSet(module) ? p.value(module)
                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/") +
                                     QStringLiteral(WO_MODULE_FILE_NAME);
    return o;
}

// What an installer does once: the component writes itself into the class registry.
void registerComponent(const QString& module) {
    void* library = dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw wo::Error(48, QStringLiteral("cannot load the component %1: %2")
                                .arg(module, QString::fromLocal8Bit(dlerror())));
    auto* registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
    const HRESULT hr = registerServer ? registerServer() : WO_E_FAIL;
    dlclose(library);
    if (WO_FAILED(hr))
        throw wo::Error(hr, QStringLiteral("the component did not register itself"));
}

// The error behind a failed method call, as the component describes it.
QString componentError(const QString& module) {
    void* library = dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_NOLOAD);
    auto* info =
        library ? reinterpret_cast<int32_t (*)(char*, size_t)>(dlsym(library, "WoGetErrorInfo")) : nullptr;
    if (!info)
        return QStringLiteral("unknown error");
    char text[1024];
    const int32_t number = info(text, sizeof text);
    dlclose(library);
    return QStringLiteral("错误%1：%2").arg(number).arg(QString::fromUtf8(text));
}

// The FTP session and connection a host opens for the component and closes after.
struct FtpHandles {
    wo::inet::Handle session = 0;
    wo::inet::Handle connection = 0;
    ~FtpHandles() {
        if (session)
            wo::inet::InternetCloseHandle(session);
    }
};

void openFtp(const QUrl& url, FtpHandles& handles) {
    if (!url.isValid() || url.scheme() != QLatin1String("ftp") || url.host().isEmpty())
        throw wo::Error(5, QStringLiteral("--ftp wants ftp://user:password@host:port/root"));
    handles.session = wo::inet::InternetOpen(QStringLiteral("demohost"));
    handles.connection = wo::inet::InternetConnect(handles.session, url.host(), quint16(url.port(21)),
                                                   url.userName(), url.password());
    if (!handles.connection)
        throw wo::Error(12029, QStringLiteral("cannot log in to %1: %2")
                                   .arg(url.host(), wo::inet::InternetGetLastResponseInfo()));
}

bool recordIsEmpty(wo::db::Connection& connection, const QString& record) {
    QSqlQuery q(connection.database());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM Original_Text WHERE RecordId = ?"));
    q.addBindValue(record);
    return q.exec() && q.next() && q.value(0).toInt() == 0;
}

// Adds the sample files as a user would through AddOriginalFile, the open-file
// dialog answered by a script.
void addSamples(Wendra_Original::_ClsMain& main, const QString& folder) {
    QStringList files;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        files << f.absoluteFilePath();
    if (files.isEmpty())
        return;
    wo::dialogs::ScriptedDialogsScope dialogs;
    dialogs->queueFiles(files);
    int16_t added = 0;
    if (WO_FAILED(main.AddOriginalFile(&added)) || !added)
        std::fprintf(stderr, "demohost: the sample documents could not all be added\n");
}

int run(const Options& o) {
    auto connection = wo::db::Connection::open(o.driver, o.connectString);
    demohost::ensureDocumentTable(*connection);
    const bool ftpStorage =
        o.storageKind == QLatin1String("SQL SERVER") || o.storageKind == QLatin1String("SYSBASE");
    FtpHandles ftp;
    if (!o.ftp.isEmpty())
        openFtp(o.ftp, ftp);
    else if (!ftpStorage)
        QDir().mkpath(o.store);

    registerComponent(o.module);
    Wendra_Original::_ClsMain* main = nullptr;
    const HRESULT created = wo::com::ComHost::createObject(
        QStringLiteral(WO_PROGID_CLSMAIN), Wendra_Original::IID__ClsMain, reinterpret_cast<void**>(&main));
    if (WO_FAILED(created))
        throw wo::Error(created, wo::com::ComHost::lastError());

    const QString root = o.ftp.isEmpty() ? QFileInfo(o.store).absoluteFilePath() : o.ftp.path();
    main->putref_Connection(connection.get());
    main->put_gsRecordID(o.record.toUtf8().constData());
    main->put_gsPath(root.toUtf8().constData());
    main->put_GetCopyRight(o.storageKind.toUtf8().constData());
    main->put_gsOpen(static_cast<int32_t>(ftp.session));
    main->put_gsConn(static_cast<int32_t>(ftp.connection));
    if (!o.samples.isEmpty() && recordIsEmpty(*connection, o.record))
        addSamples(*main, o.samples);
    main->put_gsState(o.state.toUtf8().constData());
    main->put_gsOriginalID(o.originalId.toUtf8().constData());
    const HRESULT shown = main->ShowForm();
    main->Release();
    if (WO_FAILED(shown)) {
        std::fprintf(stderr, "ShowForm: %s\n", qPrintable(componentError(o.module)));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Help needs no display.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            QCoreApplication app(argc, argv);
            parse(app);
        }
    QApplication app(argc, argv);
    const Options options = parse(app);
    try {
        return run(options);
    } catch (const wo::Error& e) {
        std::fprintf(stderr, "demohost: %s\n", e.what());
        return 1;
    }
}
