// SPDX-License-Identifier: Zlib
/// \file
/// One edge of a convex polygon for segment clipping: a point on the edge and the
/// edge's outward normal.
#pragma once
#include "../QelExport.h"
#include "../foundation/Node.h"

/// One edge of a convex polygon for segment clipping: a point on the edge and its outward normal.
class QEL_API PolygonEdge : public node {
public:
    /// The edge through the point, with its outward normal.
    PolygonEdge(double pointX, double pointY, double normalX, double normalY)
        : pointX(pointX), pointY(pointY), normalX(normalX), normalY(normalY) {}
    node* Clone() const override { return new PolygonEdge(*this); }

    /// A point on the edge.
    ///@{
    double pointX, pointY;
    ///@}
    /// The edge's outward normal.
    ///@{
    double normalX, normalY;
    ///@}
};
