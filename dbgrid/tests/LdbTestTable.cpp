/*
 * Creates a local Ldb database file in the given folder, fills a Profiles table with numbered rows
 * and returns an open live query over it, sorted by PID. LdbScalar runs a one-value query through
 * the same route. Every query reaches the database through the connection named "LdbConnection1",
 * so OpenProfilesQuery has to create and connect it before any query is opened.
 */
#include "dbgrid/tests/LdbTestTable.h"

#include <fstream>
#include <memory>

#include "dbclient/LdbConnection.h"
#include "dbclient/LdbQuery.h"

namespace {

TLdbQuery* NewQuery(TComponent* owner, const std::string& sql, bool live) {
    auto* q = new TLdbQuery(owner);
    q->SetDatabaseName("LdbConnection1");
    q->RequestLive = live;
    q->SQL().SetText(sql);
    return q;
}

}  // namespace

TDataSet* OpenProfilesQuery(TComponent* owner, const std::string& folder, int rows) {
    std::string file = folder + "/DataDB.ldd";
    // Creates the database file empty, or truncates it, before the connection opens it.
    std::ofstream(file, std::ios::binary).flush();
    auto* conn = new TLdbConnection(owner);
    conn->SetName("LdbConnection1");
    conn->LdbServerTypes = {stADS_LOCAL};
    conn->LoginPrompt = false;
    conn->SetConnectPath(file);
    conn->Connect();
    auto exec = [&](const std::string& sql) {
        std::unique_ptr<TLdbQuery> q(NewQuery(owner, sql, false));
        q->ExecSQL();
    };
    exec("create table Profiles (PID integer unique, PName char(20))");
    // Many rows to a statement: a few thousand rows go in at once.
    for (int first = 1; first <= rows; first += 500) {
        std::string sql = "insert into Profiles (PID, PName) values ";
        for (int i = first; i <= rows && i < first + 500; ++i)
            sql += (i > first ? ", (" : "(") + std::to_string(i) + ", 'P" + std::to_string(i) + "')";
        exec(sql);
    }
    // Unlike the statement queries, which the unique_ptr frees, this query is left open and
    // belongs to the owner.
    TLdbQuery* q = NewQuery(owner, "select * from Profiles order by PID", true);
    q->Open();
    return q;
}

std::string LdbScalar(TComponent* owner, const std::string& sql) {
    std::unique_ptr<TLdbQuery> q(NewQuery(owner, sql, false));
    q->Open();
    return q->IsEmpty() ? "<none>" : q->Fields()[0]->AsString();
}
