/*
 * Data-driven checks of two functions of the data layer: `splitDatabaseName`, which divides a
 * database name into a server part and a database part, and `isConnectionLoss`, which sorts
 * failure codes into a lost attachment or anything else. Each `_data` slot fills a table whose
 * rows QTest feeds one by one into the slot of the same name.
 */
#include "data/Connection.h"

#include <QTest>

// What the link reads from a database name and from a failure's code.
class LinkTest : public QObject {
    Q_OBJECT
private slots:
    void location_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("database");
        // As the rows expect, the server is the text before the colon that ends it, and a drive
        // letter after that colon stays in the path, as "srv:C:\\base\\h.fdb" gives "srv" and
        // "C:\\base\\h.fdb"; in the url form the port joins the server, "srv:3050".
        QTest::newRow("server and path") << "localhost:/tmp/hotel.fdb" << "localhost" << "/tmp/hotel.fdb";
        QTest::newRow("server with port") << "10.0.0.5/3051:/srv/h.fdb" << "10.0.0.5/3051" << "/srv/h.fdb";
        QTest::newRow("server and alias") << "hotelsrv:hotel" << "hotelsrv" << "hotel";
        QTest::newRow("url form") << "inet://srv:3050/hotel" << "srv:3050" << "hotel";
        // A name with no server part must give an empty server and the whole name as the database,
        // whether it is absolute, has a drive letter or is relative.
        QTest::newRow("local file") << "/var/db/hotel.fdb" << "" << "/var/db/hotel.fdb";
        QTest::newRow("drive letter") << "C:\\base\\hotel.fdb" << "" << "C:\\base\\hotel.fdb";
        QTest::newRow("relative file") << "hotel.fdb" << "" << "hotel.fdb";
        QTest::newRow("Windows server path") << "srv:C:\\base\\h.fdb" << "srv" << "C:\\base\\h.fdb";
    }
    void location()
    {
        QFETCH(QString, name);
        QFETCH(QString, server);
        QFETCH(QString, database);
        const data::DatabaseLocation where = data::splitDatabaseName(name);
        QCOMPARE(where.server, server);
        QCOMPARE(where.database, database);
    }

    // Codes of a lost attachment against codes of a refused statement.
    void loss_data()
    {
        // The column is declared long and every row streams a long literal (the L suffix), because
        // QFETCH needs the row's type to match the column's.
        QTest::addColumn<long>("code");
        QTest::addColumn<bool>("loss");
        QTest::newRow("Error writing data to the connection") << 335544727L << true;
        QTest::newRow("Error reading data from the connection") << 335544726L << true;
        QTest::newRow("network error") << 335544721L << true;
        QTest::newRow("connection lost to database") << 335544741L << true;
        QTest::newRow("connection shutdown") << 335544856L << true;
        QTest::newRow("database shutdown") << 335544528L << true;
        QTest::newRow("lock conflict") << 335544345L << false;
        QTest::newRow("update conflict") << 335544336L << false;
        QTest::newRow("violation of FOREIGN KEY") << 335544466L << false;
        // Zero, the code the program's own failures carry, must not count as a lost attachment.
        QTest::newRow("the program's own") << 0L << false;
    }
    void loss()
    {
        QFETCH(long, code);
        QFETCH(bool, loss);
        QCOMPARE(data::isConnectionLoss(code), loss);
    }
};

QTEST_GUILESS_MAIN(LinkTest)
#include "LinkTest.moc"
