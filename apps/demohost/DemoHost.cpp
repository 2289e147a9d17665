#include "DemoHost.h"

#include "wendra/comhost.h"
#include "wendra/dialogs_scripted.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace demohost {

namespace {

// The first of the '|'-separated paths, relative to the program's folder, that
// exists: the build tree's layout, then the installed one.
QString besideProgram(const QString& candidates) {
    const QDir program(QCoreApplication::applicationDirPath());
    const QStringList paths = candidates.split(QLatin1Char('|'));
    for (const QString& path : paths)
        if (QFileInfo::exists(program.filePath(path)))
            return QDir::cleanPath(program.filePath(path));
    return QDir::cleanPath(program.filePath(paths.first()));
}

// The error behind a failed call, as the component describes it.
QString componentError() {
    char text[1024];
    const int32_t number = WoGetErrorInfo(text, sizeof text);
    return QStringLiteral("错误%1：%2").arg(number).arg(QString::fromUtf8(text));
}

// What an installer does once: the component writes itself into the class registry.
void registerComponent(const QString& module) {
    if (WO_FAILED(WoRegisterModule(QFile::encodeName(module).constData())))
        throw Failure(QStringLiteral("cannot register the component %1: %2")
                          .arg(module, componentError())
                          .toStdString());
}

void check(HRESULT hr, const char* what) {
    if (WO_FAILED(hr))
        throw Failure((QString::fromUtf8(what) + QStringLiteral(": ") + componentError()).toStdString());
}

// ftps:// is FTP over explicit TLS on the same port, checked against caFile when given.
void openFtp(const QUrl& url, const QString& caFile, WoHInternet& session, WoHInternet& connection) {
    const bool tls = url.scheme() == QLatin1String("ftps");
    if (!url.isValid() || (!tls && url.scheme() != QLatin1String("ftp")) || url.host().isEmpty())
        throw Failure("--ftp wants ftp:// or ftps://user:password@host:port/root");
    session = WoInternetOpen("demohost");
    if (!caFile.isEmpty() && !WoInternetSetCaFile(session, QFile::encodeName(caFile).constData()))
        throw Failure(QStringLiteral("cannot read %1").arg(caFile).toStdString());
    connection = WoInternetConnect(session, url.host().toUtf8().constData(), quint16(url.port(21)),
                                   url.userName().toUtf8().constData(), url.password().toUtf8().constData(),
                                   1, tls ? 1 : 0);
    if (!connection) {
        int32_t error = 0;
        char text[1024];
        size_t size = sizeof text;
        WoInternetGetLastResponseInfo(&error, text, &size);
        throw Failure(
            QStringLiteral("cannot log in to %1: %2").arg(url.host(), QString::fromUtf8(text)).toStdString());
    }
}

// The document table belongs to the host application: it creates it from the
// statements the component ships, the component only works on it.
void ensureDocumentTable(WoObject* connection, const QString& driver) {
    char* value = nullptr;
    if (WO_SUCCEEDED(WoConnection_QueryText(connection, "SELECT COUNT(*) FROM Original_Text", &value))) {
        std::free(value);
        return;
    }
    const QString dialect = driver == QLatin1String("QSQLITE")  ? QStringLiteral("sqlite")
                            : driver == QLatin1String("QMYSQL") ? QStringLiteral("mariadb")
                                                                : QStringLiteral("postgresql");
    QFile sql(QDir(besideProgram(QStringLiteral(WO_SQL_BESIDE)))
                  .filePath(QStringLiteral("original_text.%1.sql").arg(dialect)));
    if (!sql.open(QIODevice::ReadOnly))
        throw Failure("the table statements are missing");
    // Comment lines go first: they may hold semicolons.
    QStringList lines;
    for (const QString& line : QString::fromUtf8(sql.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            lines << line;
    for (const QString& statement : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        const QString text = statement.trimmed();
        if (!text.isEmpty())
            check(WoConnection_Execute(connection, text.toUtf8().constData()), "creating the document table");
    }
}

bool recordIsEmpty(WoObject* connection, const QString& record) {
    const QByteArray value = record.toUtf8();
    const char* values[] = {value.constData()};
    char* count = nullptr;
    check(WoConnection_QueryTextWith(connection, "SELECT COUNT(*) FROM Original_Text WHERE RecordId = ?",
                                     values, 1, &count),
          "query");
    const bool empty = qstrcmp(count, "0") == 0;
    std::free(count);
    return empty;
}

// Adds the sample files as a user would through AddOriginalFile, the open-file
// dialog answered by a script.
void addSamples(Wendra_Original::_ClsMain& main, const QString& folder) {
    QStringList files;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        files << f.absoluteFilePath();
    if (files.isEmpty())
        return;
    std::vector<QByteArray> paths;
    std::vector<const char*> pointers;
    for (const QString& f : files)
        paths.push_back(f.toUtf8());
    for (const QByteArray& p : paths)
        pointers.push_back(p.constData());
    const bool scripted = WoScriptedDialogs_Begin() != 0;
    WoScriptedDialogs_QueueFiles(pointers.data(), pointers.size());
    int16_t added = 0;
    if (WO_FAILED(main.AddOriginalFile(&added)) || !added)
        std::fprintf(stderr, "demohost: the sample documents could not all be added\n");
    if (scripted)
        WoScriptedDialogs_End();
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
    const QCommandLineOption mariadb(
        QStringLiteral("mariadb"),
        QStringLiteral("Use MariaDB or MySQL instead: \"Host=h;Port=p;Database=d;User=u;Password=w\"."),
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
        QStringLiteral("folder"), besideProgram(QStringLiteral(WO_SAMPLES_BESIDE)));
    const QCommandLineOption textSearch(
        QStringLiteral("text-search"),
        QStringLiteral("Full-text search with these recognition languages (e.g. chi_sim, chi_sim+eng); off "
                       "without."),
        QStringLiteral("languages"));
    p.addOptions({database, postgres, mariadb, odbc, record, store, kind, state, original, module, ftp, ftpCa,
                  samples, textSearch});
    p.process(arguments);

    Options o;
    if (p.isSet(postgres)) {
        o.driver = QStringLiteral("QPSQL");
        o.connectString = p.value(postgres);
    } else if (p.isSet(mariadb)) {
        o.driver = QStringLiteral("QMYSQL");
        o.connectString = p.value(mariadb);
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
    o.textSearch = p.value(textSearch);
    if (p.isSet(ftp) && !p.isSet(kind))
        o.storageKind = QStringLiteral("SQL SERVER");
    o.store = p.value(store);
    if (p.isSet(kind))
        o.storageKind = p.value(kind);
    o.state = p.value(state);
    o.originalId = p.value(original);
    o.module = p.isSet(module) ? p.value(module) : besideProgram(QStringLiteral(WO_MODULE_BESIDE));
    return o;
}

Host::FtpHandles::~FtpHandles() {
    if (session)
        WoInternetCloseHandle(session);
}

Host::Connection::~Connection() {
    WoRelease(object);
}

Host::Host(const Options& options) : m_options(options) {
    const Options& o = m_options;
    check(WoConnection_Open(o.driver.toUtf8().constData(), o.connectString.toUtf8().constData(),
                            &m_connection.object),
          "opening the database");
    ensureDocumentTable(m_connection.object, o.driver);
    const bool ftpStorage =
        o.storageKind == QLatin1String("SQL SERVER") || o.storageKind == QLatin1String("SYSBASE");
    if (!o.ftp.isEmpty())
        openFtp(o.ftp, o.ftpCaFile, m_ftp.session, m_ftp.connection);
    else if (!ftpStorage)
        QDir().mkpath(o.store);

    registerComponent(o.module);
    const HRESULT created = wo::com::ComHost::createObject(
        QStringLiteral(WO_PROGID_CLSMAIN), Wendra_Original::IID__ClsMain2, reinterpret_cast<void**>(&m_main));
    if (WO_FAILED(created))
        throw Failure(wo::com::ComHost::lastError().toStdString());

    const QString root = o.ftp.isEmpty() ? QFileInfo(o.store).absoluteFilePath() : o.ftp.path();
    // A WoObject is the IUnknown of the object behind it.
    m_main->putref_Connection(reinterpret_cast<wo::com::IUnknown*>(m_connection.object));
    m_main->put_gsRecordID(o.record.toUtf8().constData());
    m_main->put_gsPath(root.toUtf8().constData());
    m_main->put_GetCopyRight(o.storageKind.toUtf8().constData());
    m_main->put_gsOpen(static_cast<int32_t>(m_ftp.session));
    m_main->put_gsConn(static_cast<int32_t>(m_ftp.connection));
    m_main->put_gsTextSearch(o.textSearch.toUtf8().constData());
    if (!o.samples.isEmpty() && recordIsEmpty(m_connection.object, o.record))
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
        std::fprintf(stderr, "ShowForm: %s\n", qPrintable(componentError()));
        return 1;
    }
    return 0;
}

int run(const Options& options) {
    Host host(options);
    return host.showForm();
}

} // namespace demohost
