#include "scene/2d/position_2d.h"

void Position2D::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		update();
	}
}
