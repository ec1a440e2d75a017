#ifndef SERVERS_REGISTER_SERVER_TYPES_H
#define SERVERS_REGISTER_SERVER_TYPES_H

// Registration of the server classes (second start-up stage) and of the
// server singletons once the servers exist.
void register_server_types();
void register_server_singletons();
void unregister_server_types();

#endif // SERVERS_REGISTER_SERVER_TYPES_H
