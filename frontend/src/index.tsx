import { render } from "solid-js/web";
import { Router } from "@solidjs/router";
import { startCrashReports } from "./core/sentry";
import RootLayout from "./layout/RootLayout";
import { routes } from "./routes";
import "./styles/global.css";
import "./styles/backdrop.css";

startCrashReports();

render(() => <Router root={RootLayout}>{routes}</Router>, document.getElementById("root")!);
