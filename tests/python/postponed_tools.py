"""Tool functions of a module that postpones the evaluation of its
annotations: every annotation below is stored as a str (and in the typed
dict as the ForwardRef that typing makes of it)."""

from __future__ import annotations

import dataclasses
from typing import TypedDict


class Coordinates(TypedDict):
    lat: float
    lon: float


@dataclasses.dataclass
class Station:
    name: str
    altitude: int
    position: Coordinates


class Forecast:
    city: str
    temp: float
    station: Station
    hourly: list[float]


def get_forecast(city: str, days: int = 1, ratio: float = 1.0, verbose: bool = False) -> Forecast:
    """Weather forecast for a city."""
    return {
        "city": city,
        "temp": 21.5,
        "station": Station("Blindern", 94, {"lat": 59.94, "lon": 10.72}),
        "hourly": [20.0, 21.5],
    }


def list_stations(region: str) -> list[Station]:
    """Weather stations of a region."""
    return []


class Route:
    # A name of the class's own namespace, found before the module's.
    Stop = Coordinates
    start: Stop
    end: Stop


def get_route(start: str, end: str) -> Route:
    """A route between two places."""


def first[T](items: list[T]) -> T:
    """The first item."""


class Alert:
    level: int
    issued_by: Authority  # noqa: F821  (defined nowhere)


def get_alert(city: str) -> Alert:
    """The current weather alert."""


def convert(amount: float, unit: UnitCode) -> float:  # noqa: F821  (defined nowhere)
    """Converts an amount."""
