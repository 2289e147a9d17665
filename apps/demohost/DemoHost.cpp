#include "DemoHost.h"

#include "HostDatabase.h"
#include "platform/Error.h"
#include "platform/com/ComHost.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "wendra/Wendra_Original.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <cstdio>
#include <dlfcn.h>

namespace demohost {

namespace {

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

// ftps:// is FTP over explicit TLS on the same port, checked against caFile when given.
void openFtp(const QUrl& url, const QString& caFile, wo::inet::Handle& session,
             wo::inet::Handle& connection) {
    const bool tls = url.scheme() == QLatin1String("ftps");
    if (!url.isValid() || (!tls && url.scheme() != QLatin1String("ftp")) || url.host().isEmpty())
        throw wo::Error(5, QStringLiteral("--ftp wants ftp:// or ftps://user:password@host:port/root"));
    session = wo::inet::InternetOpen(QStringLiteral("demohost"));
    if (!caFile.isEmpty() && !wo::inet::InternetSetCaFile(session, caFile))
        throw wo::Error(53, wo::inet::InternetGetLastResponseInfo());
    connection = wo::inet::InternetConnect(session, url.host(), quint16(url.port(21)), url.userName(),
                                           url.password(), true, tls);
    if (!connection)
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

} // namespace

Options parseOptions(const QStringList& arguments) {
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
            "(the root directory must exist), or ftps://... for FTP over explicit TLS. Selects FTP storage "
            "unless --storage-kind says otherwise."),
        QStringLiteral("url"));
    const QCommandLineOption ftpCa(
        QStringLiteral("ftp-ca"),
        QStringLiteral("Certificates (PEM) an ftps:// server is checked against instead of the system's."),
        QStringLiteral("file"));
    const QCommandLineOption samples(
        QStringLiteral("samples"),
        QStringLiteral(
            "Folder whose files are added, through the component's own adding, to a record that has no "
            "documents yet (default: the sample documents shipped with this program; \"\" for none)."),
        QStringLiteral("folder"), QStringLiteral(WO_SAMPLES_DIR));
    p.addOptions(
        {database, postgres, odbc, record, store, kind, state, original, module, ftp, ftpCa, samples});
    p.process(arguments);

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
    o.ftpCaFile = p.value(ftpCa);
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

Host::FtpHandles::~FtpHandles() {
    if (session)
        wo::inet::InternetCloseHandle(session);
}

Host::Host(const Options& options) : m_options(options) {
    const Options& o = m_options;
    m_connection = wo::db::Connection::open(o.driver, o.connectString);
    ensureDocumentTable(*m_connection);
    const bool ftpStorage =
        o.storageKind == QLatin1String("SQL SERVER") || o.storageKind == QLatin1String("SYSBASE");
    if (!o.ftp.isEmpty())
        openFtp(o.ftp, o.ftpCaFile, m_ftp.session, m_ftp.connection);
    else if (!ftpStorage)
        QDir().mkpath(o.store);

    registerComponent(o.module);
    const HRESULT created = wo::com::ComHost::createObject(
        QStringLiteral(WO_PROGID_CLSMAIN), Wendra_Original::IID__ClsMain, reinterpret_cast<void**>(&m_main));
    if (WO_FAILED(created))
        throw wo::Error(created, wo::com::ComHost::lastError());

    const QString root = o.ftp.isEmpty() ? QFileInfo(o.store).absoluteFilePath() : o.ftp.path();
    m_main->putref_Connection(m_connection.get());
    m_main->put_gsRecordID(o.record.toUtf8().constData());
    m_main->put_gsPath(root.toUtf8().constData());
    m_main->put_GetCopyRight(o.storageKind.toUtf8().constData());
    m_main->put_gsOpen(static_cast<int32_t>(m_ftp.session));
    m_main->put_gsConn(static_cast<int32_t>(m_ftp.connection));
    if (!o.samples.isEmpty() && recordIsEmpty(*m_connection, o.record))
        addSamples(*m_main, o.samples);
}

Host::~Host() {
    if (!m_main)
        return;
    // Taken back before it is closed: the component would otherwise hold it until
    // the process exits, and close it after the SQL module has gone.
    m_main->putref_Connection(nullptr);
    m_main->Release();
}

int Host::showForm() {
    // Handed over before each showing: the list window leaves the document it
    // previewed last in gsOriginalID, to be opened first next time.
    m_main->put_gsState(m_options.state.toUtf8().constData());
    m_main->put_gsOriginalID(m_options.originalId.toUtf8().constData());
    if (WO_FAILED(m_main->ShowForm())) {
        std::fprintf(stderr, "ShowForm: %s\n", qPrintable(componentError(m_options.module)));
        return 1;
    }
    return 0;
}

int run(const Options& options) {
    Host host(options);
    return host.showForm();
}

} // namespace demohost
