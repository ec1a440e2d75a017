#ifndef TESTS_SERVERS_VISUAL_FIXTURE_H
#define TESTS_SERVERS_VISUAL_FIXTURE_H

// A raster server over the recording back end, made and deleted per test.

#include "support/fake_rasterizer.h"

#include "servers/visual/visual_server_raster.h"

#include <gtest/gtest.h>

class RasterServer : public testing::Test {
protected:
	VisualServerRaster *vs = nullptr;
	FakeRasterizer *fake = nullptr;

	void SetUp() override {
		VisualServerRaster::changes = 0;
		FakeRasterizer::install();
		vs = memnew(VisualServerRaster);
		fake = FakeRasterizer::get_last();
		fake->calls().clear();
	}
	void TearDown() override {
		if (vs) {
			memdelete(vs);
		}
		FakeRasterizer::uninstall();
	}

	FakeStorage *storage() { return fake->storage; }
	std::vector<std::string> names() { return fake->calls().names(); }
};

#endif // TESTS_SERVERS_VISUAL_FIXTURE_H
