import Placeholder from "./Placeholder";

export default function SetupWizard() {
  return <Placeholder name="SetupWizard" />;
}
