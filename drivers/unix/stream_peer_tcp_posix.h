#ifndef STREAM_PEER_TCP_POSIX_H
#define STREAM_PEER_TCP_POSIX_H

#include "core/io/ip.h"
#include "core/io/stream_peer_tcp.h"

// The POSIX TCP stream: a non-blocking socket whose connection completes in
// the background. The whole-buffer reads and writes wait in poll only while
// the system would block. Not thread-safe.
class StreamPeerTCPPosix : public StreamPeerTCP {
	ZVCLASS(StreamPeerTCPPosix, StreamPeerTCP);

	int sockfd = -1;
	mutable Status status = STATUS_NONE;
	IP::Type sock_type = IP::TYPE_NONE;
	IP_Address peer_host;
	int peer_port = 0;

	static StreamPeerTCP *_create();

	Error write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block);
	Error read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block);

public:
	// Blocks until the whole buffer is sent.
	virtual Error put_data(const uint8_t *p_data, int p_bytes) override;
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	// Blocks until the whole buffer is filled; ERR_FILE_EOF when the peer
	// closed first.
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) override;
	// What is there now. Bytes that arrived before the peer's close come back
	// with OK; the next call reports ERR_FILE_EOF.
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	virtual int get_available_bytes() const override;

	virtual Error connect_to_host(const IP_Address &p_host, uint16_t p_port) override;
	virtual bool is_connected_to_host() const override;
	virtual Status get_status() const override;
	virtual void disconnect_from_host() override;
	virtual IP_Address get_connected_host() const override;
	virtual uint16_t get_connected_port() const override;
	virtual void set_no_delay(bool p_enabled) override;

	// Adopts an accepted connection; it reports STATUS_CONNECTING until the
	// first poll finds it connected.
	void set_socket(int p_sockfd, const IP_Address &p_host, int p_port, IP::Type p_sock_type);
	// Advances a pending connection: connected, still connecting, or
	// STATUS_ERROR with ERR_CONNECTION_ERROR.
	Error _poll_connection() const;
	// Waits, without a time limit, until the descriptor can be read or written.
	Error _block(int p_sockfd, bool p_read, bool p_write) const;

	static void make_default();

	StreamPeerTCPPosix();
	~StreamPeerTCPPosix();
};

#endif // STREAM_PEER_TCP_POSIX_H
